// Where the logger's rows go: the standard output, or a file that they are
// appended to and that is on the disk after every period.
#pragma once

#include <iosfwd>
#include <string>

#include "probe/system/SystemFile.h"

namespace Probe {

// Where the rows go.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual bool NeedsHeader() const = 0;
    virtual bool Write(const std::string& text) = 0;
    virtual bool EndPeriod() = 0;  // hands the period's rows on; false when that failed
    virtual std::string Failure() const = 0;  // what could not be written, and why
};

class StreamRows : public RowSink {
public:
    explicit StreamRows(std::ostream& out) : out_(out) {}
    bool NeedsHeader() const override { return true; }
    bool Write(const std::string& text) override;
    bool EndPeriod() override;
    std::string Failure() const override { return "the standard output"; }

private:
    std::ostream& out_;
};

// Rows appended to a file, never through a link, locked against a second
// logger for as long as it is open. The header goes only into a new or
// empty file; an existing file must begin with it (a header cut short is
// finished), and a last row cut short (the power went) is ended so that a
// CSV reader sees it as a row of its own, also when it was cut inside a
// quoted field. Every period is on the disk when EndPeriod returns.
class AppendedRows : public RowSink {
public:
    AppendedRows() = default;
    AppendedRows(const AppendedRows&) = delete;
    AppendedRows& operator=(const AppendedRows&) = delete;
    ~AppendedRows() override;

    // On failure, error says why.
    bool Open(const std::string& path, std::string& error);
    // Closes the file, and removes it if this Open created it.
    void Discard();

    bool NeedsHeader() const override { return needsHeader_; }
    bool Write(const std::string& text) override;
    bool EndPeriod() override;
    std::string Failure() const override;  // the file, and why the last Write or EndPeriod failed

private:
    bool Prepare(std::string& error);  // the header checked, a cut row mended
    std::string Mending(std::uint64_t size) const;
    void Close();

    std::string path_;
    SystemFile::Handle file_ = SystemFile::kNone;
    bool created_ = false;
    bool needsHeader_ = false;
    std::string why_;  // of the last Write or EndPeriod that failed
};

}  // namespace Probe
