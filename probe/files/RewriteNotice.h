// What an output rewritten whole again and again (the chart, the Prometheus
// textfile) says of its rewrites on stderr: a failure once, and once more
// when a rewrite works again; a later failure is said again. The session's
// last rewrite is said when it fails, whatever was said before.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>

namespace Probe {

class RewriteNotice {
public:
    // path as the messages name it; retry what a failure adds ("trying
    // again every period").
    RewriteNotice(std::string path, std::string retry) : path_(std::move(path)), retry_(std::move(retry)) {}

    // A rewrite during the session: ok, or why it failed.
    void Rewritten(bool ok, const std::string& why, std::ostream& err);
    // The session's last rewrite, after which none is tried.
    void Last(bool ok, const std::string& why, std::ostream& err);

    // Whether any rewrite failed.
    bool EverFailed() const { return everFailed_; }

private:
    std::string path_, retry_;
    bool failing_ = false, everFailed_ = false;
};

}  // namespace Probe
