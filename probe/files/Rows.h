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
    virtual std::string Failure() const = 0;  // the message: what could not be written, and why
};

class StreamRows : public RowSink {
public:
    explicit StreamRows(std::ostream& out) : out_(out) {}
    bool NeedsHeader() const override { return true; }
    bool Write(const std::string& text) override;
    bool EndPeriod() override;
    std::string Failure() const override;

private:
    std::ostream& out_;
};

// Rows appended to a file, never through a link, locked against a second
// logger for as long as it is open. Open makes it ready and puts that on
// the disk: the header into a new or empty file; an existing file must
// begin with it (a header cut short is finished), and a last row cut short
// (the power went) is ended so that a CSV reader sees it as a row of its
// own, also when it was cut inside a quoted field.
//
// During the session the file holds whole periods only: every period is on
// the disk when EndPeriod returns, and one that could not be written whole
// (a full disk) is cut off again. Each period looks at the file first: one
// emptied in place (a rotation that copies and truncates) gets the header
// again, and one removed or replaced (a rotation that renames) is said once
// and followed: the rows go on in the file of that name, made anew when
// there is none.
class AppendedRows : public RowSink {
public:
    explicit AppendedRows(std::ostream* notes = nullptr) : notes_(notes) {}
    AppendedRows(const AppendedRows&) = delete;
    AppendedRows& operator=(const AppendedRows&) = delete;
    ~AppendedRows() override;

    // On failure, error says why, and a file that this Open made is gone.
    bool Open(const std::string& path, std::string& error);
    // Closes the file, and removes it if this Open made it.
    void Discard();

    bool NeedsHeader() const override { return false; }  // Open wrote it
    bool Write(const std::string& text) override;
    bool EndPeriod() override;
    std::string Failure() const override;  // the file, and why the last Write or EndPeriod failed

private:
    bool OpenFile(std::string& error);
    bool OpenLocked(std::string& error);
    bool Prepare(std::string& error);  // the header checked, a cut row mended
    std::string Mending(std::uint64_t size) const;
    bool BeginPeriod();
    bool Follow();  // the file at the name again, when it is another
    bool Append(const std::string& text);
    void CutPeriod();
    void Close();

    std::ostream* notes_;
    std::string path_;
    SystemFile::Handle file_ = SystemFile::kNone;
    bool created_ = false;
    bool regular_ = false;
    bool inPeriod_ = false;
    std::uint64_t periodStart_ = 0;  // the file's size before the period's rows
    std::string why_;  // of the last Write or EndPeriod that failed
};

}  // namespace Probe
