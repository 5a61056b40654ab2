/*
 * Turns the words of the command line into a TEcuSimArgs in one pass from left to right, and holds
 * the usage text. The parser matches each word against a chain of options; small lambdas take the
 * word after it as the value, check its range and word the error. The first bad word ends the
 * pass. Values are stored as they are met, so a repeated option keeps the last one. What depends
 * on more than one option waits until the pass is over, so options may come in any order.
 */
#include "EcuSimArgs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

const char* EcuSimUsage() {
    return "Usage: orvalis-ecusim [options]\n"
           "A K-line adapter with a simulated engine ECU on a pseudo-terminal; prints the device\n"
           "path to give the tuner, serves it until Ctrl-C.\n"
           "  --wire-time          pace bytes at the line speed the tuner set\n"
           "  --refuse-speed       refuse diagnostic sessions at 38400/57600 baud\n"
           "  --strict-session     refuse a new session after data reads until it is stopped\n"
           "  --no-echo            the adapter does not echo\n"
           "  --drop P             lose each sent byte with chance P (0..1)\n"
           "  --corrupt P          flip a bit of each sent byte with chance P (0..1)\n"
           "  --negative P         answer negatively with chance P (0..1)\n"
           "  --delay-ms N         wait N ms before each answer\n"
           "  --silent-after N     answer N requests, then nothing\n"
           "  --ideal              the exact engine: the ECU reports at once the correction\n"
           "                       the point needs, no sensor delay, noise or disturbances\n"
           "  --warm               start with a warm engine\n"
           "  --warmup-s S         warm-up time from a cold start (default 120): at idle\n"
           "                       before the sweep, on the way on the road\n"
           "  --dwell-s S          time held at each grid node of the sweep (default 2.5)\n"
           "  --drive D            after the warm-up: sweep every grid node (sweep, the\n"
           "                       default), or drive a road-like lap holding the points\n"
           "                       on their nodes (road), near them with a person's\n"
           "                       scatter (near), anywhere in the cells (free), or in\n"
           "                       quick crossings of 2-6 s (quick); pulls: a mountain pass\n"
           "                       near full throttle, then the near-node lap\n"
           "  --purge-tail-s S     seconds the canister vapour takes to clear after the\n"
           "                       purge ends (default 1.5, up to 60)\n"
           "  --time-scale X       model seconds per real second (default 1)\n"
           "  --tick-ms N          advance the model N ms per live-data answer instead\n"
           "  --seed N             seed of faults and wobble (default 1)\n"
           "  --truth-cte FILE     write the true PCN and BCN tables as one .cte file\n"
           "  --firmware FILE      write the image of the firmware the ECU runs on\n"
           "  --link PATH          also make PATH a symbolic link to the device\n"
           "  --wideband-link PATH serve a wideband controller on a second pseudo-terminal\n"
           "                       and make PATH a symbolic link to it; it reports the\n"
           "                       engine's true mixture at the oxygen sensor\n"
           "  --wideband-protocol P  innovate (19200 baud, the default) or text (9600)\n"
           "  --wideband-delay-ms N  the controller's delay behind the gas (default 150)\n"
           "  --wideband-warmup-s S  the sensor's heater warm-up at start (default 4)\n";
}

namespace {
// Accepts the text only if strtod used all of it: "0.5" passes, "0.5x" leaves end at the x and
// fails. v may be overwritten even when the result is false.
bool ToDouble(const std::string& text, double& v) {
    // With empty text strtod leaves end on the terminator, which would pass the test below as a
    // valid 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an earlier failure
    // elsewhere would otherwise refuse a good number.
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    // "1e999" fails by errno; "inf" and "nan" are words strtod reads without complaint, so
    // isfinite has to refuse them.
    return errno == 0 && end && *end == '\0' && std::isfinite(v);
}

bool ToInt(const std::string& text, long long& v) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}
} // namespace

// The match is exact and case-sensitive. Out changes only on a match, so a caller's default
// survives an unknown name.
bool EcuDriveFromName(const std::string& Name, TEcuDrive& Out) {
    static const std::pair<const char*, TEcuDrive> names[] = {
        {"sweep", TEcuDrive::Sweep},   {"road", TEcuDrive::Road},   {"near", TEcuDrive::NearNode},
        {"free", TEcuDrive::FreeRoad}, {"quick", TEcuDrive::Quick}, {"pulls", TEcuDrive::Pulls}};
    for (const auto& [name, drive] : names)
        if (Name == name) {
            Out = drive;
            return true;
        }
    return false;
}

// On false, Out still holds whatever was read before the bad word, so use it only after true.
bool ParseEcuSimArgs(const std::vector<std::string>& Args, TEcuSimArgs& Out, std::string* Error) {
    // Gives the reference below a target when the caller passes no Error, so that the lambdas can
    // write a message without testing for null.
    std::string unused;
    std::string& error = Error ? *Error : unused;
    // Starts from the defaults, so nothing of an earlier call's result stays in Out.
    Out = TEcuSimArgs();
    std::string widebandOption; // a wideband setting, which needs the wideband's link
    for (size_t k = 0; k < Args.size(); ++k) {
        // This refers to the word itself, not to the index: after value() has moved k on, a still
        // names the option in the error messages.
        const std::string& a = Args[k];
        // Takes the next word whatever it looks like. That lets "--seed -1" reach the range check
        // and get its message, instead of being reported as a missing value.
        auto value = [&](std::string& v) {
            if (k + 1 >= Args.size()) {
                error = "missing value for " + a;
                return false;
            }
            // Moving k past the value keeps the loop from reading it as an option of its own.
            v = Args[++k];
            return true;
        };
        // Both ends are allowed, 0 and 1. The number goes straight into the caller's field before
        // its range is checked, so a refused one can stay there.
        auto probability = [&](double& p) {
            std::string v;
            if (!value(v)) return false;
            if (!ToDouble(v, p) || p < 0 || p > 1) {
                error = a + " takes a chance from 0 to 1, not \"" + v + "\"";
                return false;
            }
            return true;
        };
        // Callers narrow n to their field's type only after this returns true, so their lo and hi
        // must fit that type.
        auto integer = [&](long long& n, long long lo, long long hi) {
            std::string v;
            if (!value(v)) return false;
            if (!ToInt(v, n) || n < lo || n > hi) {
                error = a + " takes a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not \"" + v + "\"";
                return false;
            }
            return true;
        };
        // Serves every option with a fractional range, the time scale included, though that is a
        // ratio. Unlike probability it reads into a local first, so the field keeps its default on
        // bad input. std::to_string writes six decimals, so a limit of 0.001 shows as 0.001000.
        auto seconds = [&](double& s, double lo, double hi) {
            std::string v;
            if (!value(v)) return false;
            double read = 0;
            if (!ToDouble(v, read) || read < lo || read > hi) {
                error = a + " takes a number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", not \"" + v + "\"";
                return false;
            }
            s = read;
            return true;
        };
        // Scratch for the integer options, fresh for each word; it is copied to a field only after
        // its check.
        long long n = 0;
        if (a == "--help" || a == "-h") {
            // Only a flag: the pass goes on, so "--help --bogus" still fails on the second word.
            Out.Help = true;
        } else if (a == "--wire-time") {
            Out.Sim.WireTime = true;
        } else if (a == "--refuse-speed") {
            Out.Sim.Behaviour.RefuseSpeed = true;
        } else if (a == "--strict-session") {
            Out.Sim.Behaviour.StrictSession = true;
        } else if (a == "--no-echo") {
            Out.Sim.NoEcho = true;
        } else if (a == "--warm") {
            Out.Sim.Model.Warm = true;
        } else if (a == "--ideal") {
            Out.Sim.Model.Ideal = true;
        } else if (a == "--drop") {
            if (!probability(Out.Sim.Drop)) return false;
        } else if (a == "--corrupt") {
            if (!probability(Out.Sim.Corrupt)) return false;
        } else if (a == "--negative") {
            if (!probability(Out.Sim.Behaviour.Negative)) return false;
        } else if (a == "--delay-ms") {
            if (!integer(n, 0, 60000)) return false;
            Out.Sim.DelayMs = static_cast<int>(n);
        } else if (a == "--silent-after") {
            // The limit is 2^40, about 1.1 million million requests. The LL makes the shift 64
            // bits wide; a 32-bit int could not hold it.
            if (!integer(n, 0, 1LL << 40)) return false;
            Out.Sim.Behaviour.SilentAfter = n;
        } else if (a == "--tick-ms") {
            // The tick starts at 1, so 0 cannot be given to ask for the mode without ticks.
            if (!integer(n, 1, 600000)) return false;
            Out.Sim.TickMs = static_cast<int>(n);
        } else if (a == "--seed") {
            // The upper limit is the largest uint32_t, so the cast below keeps the number as
            // typed.
            if (!integer(n, 0, 0xFFFFFFFFLL)) return false;
            Out.Sim.Seed = static_cast<uint32_t>(n);
            // One seed goes to the line, the engine model and the ECU's behaviour, so a single
            // option fixes all three. The wideband gets its copy after the loop.
            Out.Sim.Model.Seed = Out.Sim.Seed;
            Out.Sim.Behaviour.Seed = Out.Sim.Seed;
        } else if (a == "--time-scale") {
            // The low limit keeps the scale above zero: at 0.001 one model second takes 1000 real
            // ones.
            if (!seconds(Out.Sim.TimeScale, 0.001, 10000)) return false;
        } else if (a == "--warmup-s") {
            if (!seconds(Out.Sim.Model.WarmupSeconds, 0, 36000)) return false;
        } else if (a == "--dwell-s") {
            if (!seconds(Out.Sim.Model.DwellSeconds, 0.01, 3600)) return false;
        } else if (a == "--drive") {
            std::string v;
            if (!value(v)) return false;
            if (!EcuDriveFromName(v, Out.Sim.Model.Drive)) {
                error = "--drive takes sweep, road, near, free, quick or pulls, not \"" + v + "\"";
                return false;
            }
        } else if (a == "--purge-tail-s") {
            if (!seconds(Out.Sim.Model.PurgeTailSeconds, 0, 60)) return false;
        } else if (a == "--firmware") {
            if (!value(Out.Firmware)) return false;
        } else if (a == "--truth-cte") {
            if (!value(Out.TruthCte)) return false;
        } else if (a == "--link") {
            if (!value(Out.Link)) return false;
        } else if (a == "--wideband-link") {
            if (!value(Out.WidebandLink)) return false;
        } else if (a == "--wideband-protocol") {
            std::string v;
            if (!value(v)) return false;
            if (!WidebandProtocolFromName(QString::fromStdString(v), Out.Wideband.Protocol)) {
                error = "--wideband-protocol takes innovate or text, not \"" + v + "\"";
                return false;
            }
            // Set only once the value has been accepted. With several wideband settings the last
            // one given is remembered, and that is the one the check after the loop names.
            widebandOption = a;
        } else if (a == "--wideband-delay-ms") {
            if (!integer(n, 0, 1000)) return false;
            Out.Wideband.DelayMs = static_cast<int>(n);
            widebandOption = a;
        } else if (a == "--wideband-warmup-s") {
            if (!seconds(Out.Wideband.WarmupSeconds, 0, 600)) return false;
            widebandOption = a;
        } else {
            // The whole word is compared, so "--seed=3" and a stray word without dashes end here
            // too.
            error = "unknown option \"" + a + "\"";
            return false;
        }
    }
    // Checked after the loop because the link may follow the settings: "--wideband-delay-ms 200
    // --wideband-link w" passes, the first pair alone fails. An empty path counts as no link.
    if (!widebandOption.empty() && Out.WidebandLink.empty()) {
        error = widebandOption + " needs --wideband-link PATH";
        return false;
    }
    // Copied here so that --seed also counts when it comes after the wideband options; without
    // --seed the default is copied.
    Out.Wideband.Seed = Out.Sim.Seed;
    return true;
}
