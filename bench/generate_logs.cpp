// Writes a year (or one month) of one-minute Weather Display logs for the
// benchmarks: for each month a main log (12023lg.txt ... 122023lg.txt) with
// its indoor and vantage companions, right-aligned columns as the station
// program writes them, a header line first and CR LF line ends. The values
// follow a daily and a seasonal cycle with weather noise on top; the same
// seed always gives the same bytes. With --extra-sensors it also writes each
// month's extra-sensors log (12023vantageextrasensorslog.csv): a greenhouse,
// a pool without humidity and a second outdoor sensor on channels 1 to 3,
// channels 4 to 7 without sensors (255); the other logs are the same bytes
// with or without it.
//
//   generate_logs --out DIR [--year 2023] [--units us|metric] [--month 1..12]
//                 [--seed N] [--extra-sensors yes|no]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: small, fast and the same on every platform (the standard
// library's distributions are not).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // Standard normal (Box-Muller).
  double Normal() {
    const double u = 1.0 - Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2 * kPi * Uniform());
  }

 private:
  std::uint64_t state_;
};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Weather state carried from minute to minute, in US units (°F, inHg, mph,
// inches); metric output converts when writing.
struct Weather {
  double tempAnomalyF = 0;  // departure from the seasonal and daily cycle
  double humidityAnomaly = 0;
  double pressureInHg = 29.92;
  double windMph = 5;
  double bearing = 200;
  double cloud = 0.3;       // 0 clear .. 1 overcast
  int rainMinutesLeft = 0;  // of the current shower
  double rainRateInPerMin = 0;
  double dailyRainIn = 0, monthlyRainIn = 0, yearlyRainIn = 0;
  double dailyEtIn = 0;
  double soilMoisture = 25;
  double soilTempF = 45;
  double indoorTempF = 68;
};

struct Options {
  std::string out;
  int year = 2023;
  bool metric = false;
  int month = 0;  // 0: the whole year
  std::uint64_t seed = 20230101;
  bool extraSensors = false;
};

class MonthWriter {
 public:
  MonthWriter(const Options& o, int month) : o_(o), month_(month) {
    const std::string prefix = o.out + "/" + std::to_string(month) + std::to_string(o.year);
    main_ = Open(prefix + "lg.txt");
    indoor_ = Open(prefix + "indoorlog.txt");
    vantage_ = Open(prefix + "vantagelog.txt");
    if (o.extraSensors) {
      extra_ = Open(prefix + "vantageextrasensorslog.csv");
      std::fputs(
          "day,month,year,hour,minute,temp1,temp2,temp3,temp4,temp5,temp6,temp7,"
          "hum1,hum2,hum3,hum4,hum5,hum6,hum7\r\n",
          extra_);
    }
    std::fputs(
        "day month year hour minute temperature humidity dewpoint barometer windspeed gustspeed "
        "direction rainlastmin dailyrain monthlyrain yearlyrain heatindex\r\n",
        main_);
    std::fputs("day month year hour minute temperature humidity\r\n", indoor_);
    std::fputs("day month year hour minute solarradiation uv dailyet soilmoist soiltemp\r\n",
               vantage_);
  }
  ~MonthWriter() {
    std::fclose(main_);
    std::fclose(indoor_);
    std::fclose(vantage_);
    if (extra_ != nullptr) std::fclose(extra_);
  }
  MonthWriter(const MonthWriter&) = delete;
  MonthWriter& operator=(const MonthWriter&) = delete;

  void Minute(int day, int hour, int minute, double dayOfYear, Weather& w, Random& r);

 private:
  static std::FILE* Open(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
      std::perror(path.c_str());
      std::exit(1);
    }
    return f;
  }

  const Options& o_;
  int month_;
  std::FILE* main_;
  std::FILE* indoor_;
  std::FILE* vantage_;
  std::FILE* extra_ = nullptr;
};

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

double FToC(double f) { return (f - 32) * 5 / 9; }

// Dew point, °C, from °C and percent (Magnus form).
double DewPointC(double tempC, double humidity) {
  const double g = std::log(humidity / 100) + 17.62 * tempC / (243.12 + tempC);
  return 243.12 * g / (17.62 - g);
}

void MonthWriter::Minute(int day, int hour, int minute, double dayOfYear, Weather& w, Random& r) {
  const double hourOfDay = hour + minute / 60.0;
  // Seasonal mean: coldest in mid January, warmest in mid July (northern
  // mid-latitudes); the daily swing peaks at 15:00.
  const double seasonal = 52 - 22 * std::cos(2 * kPi * (dayOfYear - 15) / 365);
  const double daily = (9 + 4 * (1 - w.cloud)) * std::cos(2 * kPi * (hourOfDay - 15) / 24);
  w.tempAnomalyF = 0.999 * w.tempAnomalyF + 0.12 * r.Normal();
  const double tempF = seasonal + daily + w.tempAnomalyF;

  w.humidityAnomaly = Clamp(0.998 * w.humidityAnomaly + 0.25 * r.Normal(), -30, 30);
  const double humidity = Clamp(58 - 1.2 * daily + 25 * w.cloud + w.humidityAnomaly, 12, 100);
  const double dewF = DewPointC(FToC(tempF), humidity) * 9 / 5 + 32;

  w.pressureInHg = Clamp(
      w.pressureInHg + 0.0015 * r.Normal() + 0.00002 * (29.92 - w.pressureInHg) * 60, 28.6, 31.0);
  w.cloud = Clamp(w.cloud + 0.01 * r.Normal() + 0.0004 * (29.92 - w.pressureInHg) * 10, 0, 1);
  w.windMph = Clamp(0.995 * w.windMph + 0.005 * (4 + 6 * w.cloud) + 0.35 * r.Normal(), 0, 60);
  const double gustMph = w.windMph + std::fabs(r.Normal()) * (1 + 0.4 * w.windMph);
  w.bearing = std::fmod(w.bearing + 4 * r.Normal() + 360, 360);

  // Showers: more likely under cloud; a few millimetres an hour.
  if (w.rainMinutesLeft == 0 && w.cloud > 0.7 && r.Uniform() < 0.002) {
    w.rainMinutesLeft = 10 + static_cast<int>(r.Uniform() * 90);
    w.rainRateInPerMin = 0.0005 + r.Uniform() * 0.004;
  }
  double rainIn = 0;
  if (w.rainMinutesLeft > 0) {
    --w.rainMinutesLeft;
    rainIn = std::round(w.rainRateInPerMin * (0.5 + r.Uniform()) * 1000) / 1000;
  }
  w.dailyRainIn += rainIn;
  w.monthlyRainIn += rainIn;
  w.yearlyRainIn += rainIn;
  const double heatF = tempF >= 80 ? tempF + 0.08 * (humidity - 40) : tempF;

  // Sun: daylight from about 06:00 to 18:00, longer in summer.
  const double dayLength = 12 + 3 * std::sin(2 * kPi * (dayOfYear - 80) / 365);
  const double sunPhase = (hourOfDay - (12 - dayLength / 2)) / dayLength;
  const double elevation = sunPhase > 0 && sunPhase < 1 ? std::sin(kPi * sunPhase) : 0;
  const double peak = 620 + 380 * std::sin(2 * kPi * (dayOfYear - 80) / 365);
  const double solar = std::round(Clamp(peak * elevation * (1 - 0.75 * w.cloud), 0, 1400));
  const double uv = std::round(solar / 95 * 10) / 10;
  w.dailyEtIn += solar * 0.0000035;
  w.soilMoisture = Clamp(w.soilMoisture + 2.5 * rainIn - 0.0002, 0, 200);
  w.soilTempF += (tempF - w.soilTempF) * 0.0004;
  w.indoorTempF = Clamp(w.indoorTempF + 0.02 * (69 - w.indoorTempF) + 0.03 * r.Normal(), 60, 80);
  const double indoorHumidity = Clamp(35 + 0.3 * (humidity - 60), 20, 60);

  const int bearing = static_cast<int>(w.bearing) % 360;
  if (o_.metric) {
    const double kts = 0.868976;
    std::fprintf(main_,
                 "%2d %2d %4d %2d %2d %4.1f %3.0f %4.1f %6.1f %3.1f %3.1f %3d %6.1f %5.1f %5.1f "
                 "%6.1f %4.1f\r\n",
                 day, month_, o_.year, hour, minute, FToC(tempF), humidity, FToC(dewF),
                 w.pressureInHg * 33.8638866667, w.windMph * kts, gustMph * kts, bearing,
                 rainIn * 25.4, w.dailyRainIn * 25.4, w.monthlyRainIn * 25.4, w.yearlyRainIn * 25.4,
                 FToC(heatF));
    std::fprintf(indoor_, "%2d %2d %4d %2d %2d %5.1f %3.0f\r\n", day, month_, o_.year, hour, minute,
                 FToC(w.indoorTempF), indoorHumidity);
    std::fprintf(vantage_, "%2d %2d %4d %2d %2d %4.0f %4.1f %5.2f %4.1f %5.1f\r\n", day, month_,
                 o_.year, hour, minute, solar, uv, w.dailyEtIn * 25.4, w.soilMoisture,
                 FToC(w.soilTempF));
  } else {
    std::fprintf(main_,
                 "%2d %2d %4d %2d %2d %4.1f %3.0f %4.1f %6.3f %3.1f %3.1f %3d %6.3f %5.3f %5.3f "
                 "%6.3f %4.1f\r\n",
                 day, month_, o_.year, hour, minute, tempF, humidity, dewF, w.pressureInHg,
                 w.windMph, gustMph, bearing, rainIn, w.dailyRainIn, w.monthlyRainIn,
                 w.yearlyRainIn, heatF);
    std::fprintf(indoor_, "%2d %2d %4d %2d %2d %5.1f %3.0f\r\n", day, month_, o_.year, hour, minute,
                 w.indoorTempF, indoorHumidity);
    std::fprintf(vantage_, "%2d %2d %4d %2d %2d %4.0f %4.1f %5.3f %4.1f %5.1f\r\n", day, month_,
                 o_.year, hour, minute, solar, uv, w.dailyEtIn, w.soilMoisture, w.soilTempF);
  }
  if (extra_ != nullptr) {
    // From the weather of the minute, without drawing on the random
    // numbers, so that the other logs stay the same bytes.
    const double greenhouseF = w.indoorTempF + 0.02 * solar;
    const double poolF = w.soilTempF + 6;
    const double secondF = tempF + 0.7;
    const auto temp = [&](double f) { return o_.metric ? FToC(f) : f; };
    std::fprintf(extra_,
                 "%d,%d,%d,%d,%d,%.1f,%.1f,%.1f,255,255,255,255,%.0f,255,%.0f,255,255,255,255\r\n",
                 day, month_, o_.year, hour, minute, temp(greenhouseF), temp(poolF), temp(secondF),
                 Clamp(humidity + 15, 1, 100), Clamp(humidity - 3, 1, 100));
  }
  if (hour == 23 && minute == 59) {
    w.dailyRainIn = 0;
    w.dailyEtIn = 0;
  }
}

[[noreturn]] void Usage() {
  std::fputs(
      "usage: generate_logs --out DIR [--year 2023] [--units us|metric] [--month 1..12] "
      "[--seed N] [--extra-sensors yes|no]\n",
      stderr);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Usage();
    const char* value = argv[++i];
    if (arg == "--out") {
      o.out = value;
    } else if (arg == "--year") {
      o.year = std::atoi(value);
    } else if (arg == "--units") {
      if (std::strcmp(value, "us") != 0 && std::strcmp(value, "metric") != 0) Usage();
      o.metric = std::strcmp(value, "metric") == 0;
    } else if (arg == "--month") {
      o.month = std::atoi(value);
      if (o.month < 1 || o.month > 12) Usage();
    } else if (arg == "--extra-sensors") {
      if (std::strcmp(value, "yes") != 0 && std::strcmp(value, "no") != 0) Usage();
      o.extraSensors = std::strcmp(value, "yes") == 0;
    } else if (arg == "--seed") {
      o.seed = std::strtoull(value, nullptr, 10);
    } else {
      Usage();
    }
  }
  if (o.out.empty() || o.year < 1000 || o.year > 9999) Usage();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  std::filesystem::create_directories(o.out);
  Random random(o.seed);
  Weather weather;
  long lines = 0;
  int dayOfYear = 0;
  for (int month = 1; month <= 12; ++month) {
    // A single month starts from the initial weather, on its own days of
    // the year.
    const bool wanted = o.month == 0 || o.month == month;
    std::unique_ptr<MonthWriter> writer;
    if (wanted) writer = std::make_unique<MonthWriter>(o, month);
    weather.monthlyRainIn = 0;
    for (int day = 1; day <= DaysIn(o.year, month); ++day, ++dayOfYear) {
      for (int minuteOfDay = 0; minuteOfDay < 24 * 60; ++minuteOfDay) {
        if (!wanted) continue;
        writer->Minute(day, minuteOfDay / 60, minuteOfDay % 60, dayOfYear, weather, random);
        ++lines;
      }
    }
  }
  std::printf("%ld main lines written to %s\n", lines, o.out.c_str());
  return 0;
}
