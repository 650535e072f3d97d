#!/usr/bin/env bash
# Writes Weather Display logs of 2023 into FOLDER, for the pictures and the
# films of the window program: a US main log of each MONTH given (1 to 12),
# a line a minute, and December's indoor and vantage companions, line for
# line.
#
#   scripts/station-logs.sh FOLDER MONTH...
set -euo pipefail
folder="$1"
shift
mkdir -p "$folder"
for month in "$@"; do
  awk -v month="$month" 'BEGIN {
    print "day month year hour minute temperature humidity dewpoint barometer windspeed" \
          " gustspeed direction rainlastmin dailyrain monthlyrain yearlyrain heatindex"
    split("31 28 31 30 31 30 31 31 30 31 30 31", days, " ")
    for (d = 1; d <= days[month]; d++)
      for (m = 0; m < 1440; m++)
        printf "%2d %2d 2023 %2d %2d  %4.1f  %2d  %4.1f 29.953  4.3 10.7 %3d  0.000  0.000  0.000  0.000  %4.1f\n",
               d, month, int(m / 60), m % 60, 20 + (m % 100) / 10, 60 + m % 30, 10 + (m % 50) / 10,
               m % 360, 20 + (m % 100) / 10
  }' > "$folder/${month}2023lg.txt"
done
awk -v indoor="$folder/122023indoorlog.txt" -v vantage="$folder/122023vantagelog.txt" 'BEGIN {
  print "day month year hour minute temperature humidity" > indoor
  print "day month year hour minute solarradiation uv dailyet soilmoist soiltemp" > vantage
  for (d = 1; d <= 31; d++)
    for (m = 0; m < 1440; m++) {
      printf "%2d 12 2023 %2d %2d  %4.1f  %2d\n", d, int(m / 60), m % 60, 65 + (m % 40) / 10,
             30 + m % 20 > indoor
      printf "%2d 12 2023 %2d %2d  %4d  %3.1f %5.3f %4.1f  %4.1f\n", d, int(m / 60), m % 60,
             m % 500, (m % 30) / 10, (m % 100) / 1000, 20 + (m % 50) / 10, 35 + (m % 60) / 10 > vantage
    }
}'
