// Value Change Dump files of the bus: one-bit signals, each change stamped
// with a time in the file's timescale. Opens in GTKWave; sigrok reads it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Vcd {

class Writer {
public:
    // The signals are declared in this order, all starting high (an idle
    // bus) at time 0.
    Writer(std::ostream& out, const std::string& timescale, const std::vector<std::string>& signals);

    // Records the level of one signal at time (which never goes backwards);
    // only changes are written.
    void Set(std::uint64_t time, std::size_t signal, bool level);

    // Marks the end of the trace, so that the last change has a width.
    void Finish(std::uint64_t time);

private:
    void Stamp(std::uint64_t time);
    static std::string Identifier(std::size_t index);

    std::ostream& out_;
    std::vector<bool> levels_;
    std::uint64_t lastStamp_ = 0;
};

}  // namespace Vcd
