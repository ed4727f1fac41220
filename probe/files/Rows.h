// Where the logger's rows go: the standard output, or a file that they are
// appended to and that is on the disk after every period.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>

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

// Rows appended to a file: the header only goes into a new or empty file, and
// a last row cut short (the power went) is ended before the first new one.
// Every period is flushed through to the disk.
class AppendedRows : public RowSink {
public:
    AppendedRows() = default;
    AppendedRows(const AppendedRows&) = delete;
    AppendedRows& operator=(const AppendedRows&) = delete;
    ~AppendedRows() override;

    // On failure, error says why in the system's words.
    bool Open(const std::string& path, std::string& error);
    // Closes the file and removes it again if Open created it.
    void Discard();

    bool NeedsHeader() const override { return needsHeader_; }
    bool Write(const std::string& text) override;
    bool EndPeriod() override;
    std::string Failure() const override;  // the file, and why the last Write or EndPeriod failed

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    bool created_ = false;
    bool needsHeader_ = false;
    std::string why_;  // of the last Write or EndPeriod that failed
};

}  // namespace Probe
