// How `vantorel-host run` puts files on disk. Every file is written under a temporary name of its own, made
// exclusively in the destination's folder (never through an existing file or link), and takes its final name by
// rename only when complete. The temporaries alive are kept in a list that a signal handler can read, so an
// interrupted run removes them too; nothing else is ever removed but folders that the run made itself.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// While it lives: SIGPIPE is ignored (a closed pipe is a failed write, EPIPE), and SIGINT, SIGTERM, SIGHUP and
// SIGABRT first remove the temporary files of the run, then end the program as they would have. The former handling
// comes back afterwards.
class RunSignals {
 public:
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;
};

// A file on its way to its final name. Create makes the temporary file, Write fills it, Commit closes it and
// renames it onto the final name (a link there is replaced, not written through). Without Commit the temporary
// goes away again. Every failure answers false with a message that names the file and the reason.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Create(const std::string& path, std::string& error);
  bool Write(const char* data, size_t size, std::string& error);
  bool Commit(std::string& error);
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  const std::string& TempPath() const { return temp_; }

 private:
  std::string path_, temp_;
  int fd_ = -1;
  int slot_ = -1;  // its entry in the list of temporaries
};

// Writes the whole contents to path by way of an OutputFile.
bool WriteWholeFile(const std::string& path, const std::string& contents, std::string& error);
// Writes what fill puts into the stream to path by way of an OutputFile. A write that fails, or a stream that fill
// leaves failed (a formatter that could not finish), answers false with nothing at path.
bool WriteStreamedFile(const std::string& path, const std::function<void(std::ostream&)>& fill, std::string& error);

// A stream buffer that writes into an OutputFile and keeps the first failure's reason.
class OutputFileBuf : public std::streambuf {
 public:
  explicit OutputFileBuf(OutputFile& file) : file_(file), buffer_(kSize) {
    setp(buffer_.data(), buffer_.data() + kSize);
  }
  const std::string& Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();
  static constexpr size_t kSize = 1 << 16;
  OutputFile& file_;
  std::vector<char> buffer_;
  std::string error_;
};

// The files a run reads, by device and inode, so that no destination can be one of them: a destination is
// refused when its entry or what a link there leads to is an input, or the entry of one.
class InputFiles {
 public:
  // Adds a file the run reads, described for messages ("the scene file", "the module file"...).
  void Add(const std::string& path, const std::string& what);
  // What the file at path is among the inputs, or empty when it is none of them.
  std::string Find(const std::string& path) const;
  // The same for an open file descriptor (standard output sent into a file).
  std::string FindOpen(int fd) const;

 private:
  struct Entry {
    dev_t dev;
    ino_t ino;
    std::string what;
  };
  std::string Find(dev_t dev, ino_t ino) const;
  std::vector<Entry> entries_;
};

// Folders that the run made for its --out folder, and only those: they are taken away again when the run does not
// complete, as long as they are empty. A folder or link that was there before is never removed.
class MadeFolders {
 public:
  ~MadeFolders() { RemoveEmpty(); }
  // Makes the folder and the folders above it that are missing; false with the reason when one cannot be made.
  bool Make(const std::string& path, std::string& error);
  void Keep() { made_.clear(); }
  void RemoveEmpty();

 private:
  bool MakeOne(const std::string& part, std::string& error);
  std::vector<std::string> made_;  // in the order made: parents first
};

// Standard output, standard input and standard error that are closed get /dev/null, so that no file the run opens
// takes their place; answers whether standard output was closed.
bool PlugClosedStandardStreams();

// The system's reason for errno, as text.
std::string Reason(int error);
