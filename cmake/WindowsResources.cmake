# The Windows resources of the programs: the application icon, the version
# record and the manifest, all in app/resources/wd2brevlo.rc.in.
#
# The file version is the project's (1.3.0 gives 1.3.0.0), the product
# version is the product's, which moves on its own.
set(WD2BREVLO_PRODUCT_VERSION "1.0.0.0")

# Attaches the resources to the executable target. Does nothing on other
# platforms. The shipped programs' resources are checked by
# app/resources/tests; a test program that needs them too (the icon) says
# NOT_SHIPPED. A program that also brings a toolkit's own manifest
# (wxWidgets' wx.rc) must leave that one out (wxUSE_NO_MANIFEST), since an
# executable has one manifest.
function(wd2brevlo_add_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NOT_SHIPPED" "" "")
  if(NOT WIN32)
    return()
  endif()
  set(resources "${PROJECT_SOURCE_DIR}/app/resources")
  set(generated "${PROJECT_BINARY_DIR}/generated/resources")
  set(WD2BREVLO_FILE_VERSION
      "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  string(REPLACE "." ", " WD2BREVLO_FILE_VERSION_COMMAS "${WD2BREVLO_FILE_VERSION}")
  string(REPLACE "." ", " WD2BREVLO_PRODUCT_VERSION_COMMAS "${WD2BREVLO_PRODUCT_VERSION}")
  configure_file("${resources}/wd2brevlo.rc.in" "${generated}/wd2brevlo.rc" @ONLY)
  configure_file("${resources}/wd2brevlo.manifest.in" "${generated}/wd2brevlo.manifest" @ONLY)
  target_sources(${target} PRIVATE "${generated}/wd2brevlo.rc")
  # The .rc names the manifest beside it and the icon in the sources.
  target_include_directories(${target} PRIVATE "$<$<COMPILE_LANGUAGE:RC>:${generated}>"
                                                "$<$<COMPILE_LANGUAGE:RC>:${resources}>")
  if(MSVC)
    # The manifest comes from the .rc; the linker must not add its own.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
  if(NOT arg_NOT_SHIPPED)
    set_property(GLOBAL APPEND PROPERTY WD2BREVLO_RESOURCE_TARGETS ${target})
  endif()
endfunction()
