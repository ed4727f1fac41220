// --prometheus: the readings for Prometheus's textfile collectors, the file
// rewritten whole (files/AtomicFile) after every period, so that a
// collector reads the last period's or the one before, never half of one.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "probe/Period.h"
#include "probe/files/RewriteNotice.h"
#include "probe/publish/Prometheus.h"

namespace Probe {

class PrometheusOutput : public PeriodSink {
public:
    PrometheusOutput(const std::string& port, std::string path, std::ostream& err);

    // Before the bus: false, said on err, when the file may not be replaced
    // (it is no regular file, or a link).
    bool Open();

    // Rewrites the file. A failure is said (files/RewriteNotice), and the
    // session goes on.
    void Take(const std::vector<Row>& rows) override;

    // False when a rewrite failed at some point: a collector read stale
    // readings for a while.
    bool Finish(std::ostream& err) override;

private:
    PrometheusMetrics metrics_;
    std::string path_;
    std::ostream& err_;
    RewriteNotice notice_;
};

}  // namespace Probe
