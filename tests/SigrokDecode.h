// sigrok's I2C decoder as a second opinion on trace files, run with the
// command the README gives (read from README.md, so that the two cannot
// drift apart). sigrok-cli is installed with the test dependencies; in CI
// (CI=true) a missing sigrok-cli fails the test instead of skipping it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/ScratchDir.h"

namespace Sigrok {

// The README's command, with FILE still in it.
inline std::string ReadmeCommand()
{
    const std::string readme = Slurp(std::string(THERMO_SOURCE_DIR) + "/README.md");
    const std::size_t at = readme.find("`sigrok-cli ");
    if (at == std::string::npos)
        return {};
    return readme.substr(at + 1, readme.find('`', at + 1) - at - 1);
}

inline bool Required()
{
#ifdef _WIN32
    return false;  // no sigrok-cli to run from a Windows program
#else
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
#endif
}

// The decode in the bus monitor's notation ("S 90+ AC+ Sr 91+ 15+ 90- P"),
// or nothing when sigrok-cli cannot be run here.
inline std::optional<std::string> Decode(const std::string& vcd)
{
#ifdef _WIN32
    (void)vcd;
    return std::nullopt;
#else
    if (std::system("command -v sigrok-cli >/dev/null 2>&1") != 0)
        return std::nullopt;
    std::string command = ReadmeCommand();
    const std::size_t file = command.find("FILE");
    if (file == std::string::npos)
        return "(no sigrok command with FILE in README.md)";
    command.replace(file, 4, "'" + vcd + "'");
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string text;
    char line[256];
    auto add = [&](const std::string& s) { text += (text.empty() ? "" : " ") + s; };
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string l(line);
        auto value = [&] { return std::stoi(l.substr(l.rfind(' ') + 1), nullptr, 16); };
        char hex[4];
        if (l.find(": Start repeat") != std::string::npos) add("Sr");
        else if (l.find(": Start") != std::string::npos) add("S");
        else if (l.find(": Stop") != std::string::npos) add("P");
        else if (l.find(": ACK") != std::string::npos) text += "+";
        else if (l.find(": NACK") != std::string::npos) text += "-";
        else if (l.find("Address write: ") != std::string::npos) { std::snprintf(hex, 4, "%02X", value() << 1); add(hex); }
        else if (l.find("Address read: ") != std::string::npos) { std::snprintf(hex, 4, "%02X", (value() << 1) | 1); add(hex); }
        else if (l.find(": Data ") != std::string::npos) { std::snprintf(hex, 4, "%02X", value()); add(hex); }
        else if (l.find("i2c-1: ") != 0) add("[" + l.substr(0, l.size() - 1) + "]");  // sigrok's own complaint
    }
    pclose(pipe);
    return text;
#endif
}

}  // namespace Sigrok

// Sets decoded to sigrok's decode of vcd, or skips the test (fails it in CI).
#define SIGROK_DECODE_OR_SKIP(decoded, vcd)                                          \
    const std::optional<std::string> decoded##Maybe = Sigrok::Decode(vcd);          \
    if (!decoded##Maybe) {                                                           \
        if (Sigrok::Required())                                                      \
            FAIL() << "sigrok-cli is missing (scripts/install-deps.sh test)";        \
        GTEST_SKIP() << "sigrok-cli is not available";                               \
    }                                                                                \
    const std::string& decoded = *decoded##Maybe
