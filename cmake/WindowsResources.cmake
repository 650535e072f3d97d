# The Windows resources of the programs: the application icon, the version
# record and the manifest, all in app/resources/wd2brevlo.rc.

# Attaches the resources to the executable target. Does nothing on other
# platforms. The window program uses it as the command line does; a program
# that also brings a toolkit's own manifest (wxWidgets' wx.rc) must leave
# that one out (wxUSE_NO_MANIFEST), since an executable has one manifest.
function(wd2brevlo_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  set(resources "${PROJECT_SOURCE_DIR}/app/resources")
  target_sources(${target} PRIVATE "${resources}/wd2brevlo.rc")
  # The .rc names the icon and the manifest relative to its own folder.
  target_include_directories(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:${resources}>")
  if(MSVC)
    # The manifest comes from the .rc; the linker must not add its own.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
  set_property(GLOBAL APPEND PROPERTY WD2BREVLO_RESOURCE_TARGETS ${target})
endfunction()
