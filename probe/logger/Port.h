// The logger's port through a USB-serial adapter's comings and goings, as
// the thermometer window does it. When a driver call fails because the
// device was removed (I2C::DeviceGone), its handle is given up at once;
// every period then tries the same name again (I2C::TryOpenPort), and the
// session goes on with the device that is back. Each coming
// and going is said on stderr, and the time away is counted.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace Probe {

class LoggerPort {
public:
    using ms = std::chrono::milliseconds;

    LoggerPort(std::string name, std::ostream& err) : name_(std::move(name)), err_(err) {}

    bool IsOpen() const { return open_; }

    // At the start: false, and said, when the port does not open.
    bool Open();

    // After bus work on the open port: true when the device went away during
    // it; the handle is closed then.
    bool Lost(ms now);

    // While it is gone: opens the name again; true when it is back.
    bool Back(ms now);

    // Why an address has no reading while the port is gone.
    const std::string& WhyGone() const { return whyGone_; }

    void Close();

    unsigned Departures() const { return departures_; }
    ms Away(ms now) const { return away_ + (gone_ ? now - goneAt_ : ms(0)); }

private:
    std::string name_;
    std::ostream& err_;
    bool open_ = false;
    bool gone_ = false;  // its device went away and is not back
    unsigned departures_ = 0;
    ms goneAt_{}, away_{};
    std::string whyGone_;
};

}  // namespace Probe
