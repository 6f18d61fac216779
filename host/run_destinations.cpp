#include "run_destinations.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_kind.h"
#include "message_text.h"

namespace {
constexpr const char* kOnlyReads = ", which the run only reads";

// What a file is when it is a device, a FIFO or a socket: rename would put the run's file in place of a device
// node, or of the link that leads to one (/dev/stdout). Null for anything else.
const char* SpecialKind(const struct stat& st) {
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    return FileKindName(st.st_mode);
  return nullptr;
}

const char* const kStreamNames[] = {"standard input", "standard output", "standard error"};

// Which of the program's standard streams the file is (/dev/stdout, /dev/fd/2 sent into a file): renaming onto it
// would replace the link that leads there, not write into the stream. -1 for none.
int StandardStream(const struct stat& target) {
  struct stat stream {};
  for (int fd = 0; fd <= 2; ++fd)
    if (fstat(fd, &stream) == 0 && SameFile(stream, target)) return fd;
  return -1;
}
}  // namespace

std::string Destinations::Find(const RunOptions& options, const InputFiles& inputs, const OutNames& outNames) {
  outPath_ = options.outDir;
  jsonPath_ = options.json;
  jsonToStandardOutput_ = options.json == "-";
  // A path that the system would not take whole is refused for the system's reason, though it could be walked.
  for (const auto& [option, path] : {std::pair{"--out ", outPath_}, std::pair{"--json ", jsonPath_}})
    if (path.size() >= PATH_MAX) return option + PathForMessage(path) + ": " + Reason(ENAMETOOLONG);
  std::string error;
  if (!outPath_.empty() && !out_.Find(outPath_, error)) return "--out " + PathForMessage(outPath_) + ": " + error;
  if (std::string fault = JsonFault(inputs, outNames); !fault.empty()) return fault;
  if (jsonToStandardOutput_)
    if (const std::string what = inputs.FindOpen(STDOUT_FILENO); !what.empty())
      return "--json -: standard output goes into " + what + kOnlyReads;
  return OutFilesFault(inputs, outNames);
}

// A JSON file onto the --out folder, a folder that the run makes for it or a file that the run writes into it,
// into a folder that is missing, onto something that is no regular file or that a rename cannot replace, onto the
// program's own standard streams, or onto an input. Folders are compared by what they are, never by how their
// paths are spelt.
std::string Destinations::JsonFault(const InputFiles& inputs, const OutNames& outNames) {
  if (jsonPath_.empty() || jsonToStandardOutput_) return "";
  const std::string json = "--json " + PathForMessage(jsonPath_) + ": ";
  const bool hasOut = !outPath_.empty();
  std::string dir, error;
  // The JSON's path as a folder's: the --out folder however either is spelt, made yet or not.
  DestinationFolder named;
  if (hasOut && named.Find(jsonPath_, error)) {
    if (named.Same(out_)) return json + "is the --out directory";
    // A folder that the run makes on the way to the --out folder.
    if (out_.Below(named)) return json + "is a directory";
  }
  SplitPath(jsonPath_, dir, jsonName_);
  if (jsonName_.empty() || jsonName_ == "." || jsonName_ == "..") return json + "is a directory";
  DestinationFolder folder;
  const std::string shownDir = PathForMessage(dir.empty() ? "." : dir);
  if (!folder.Find(dir, error)) {
    if (errno == ENOENT || errno == ENOTDIR) return json + "the directory " + shownDir + " does not exist";
    return json + "cannot open its directory: " + Reason(errno);
  }
  if (!folder.Exists()) {
    // A folder still to be made is fine when it is the --out folder that the run makes.
    if (!hasOut || !folder.Same(out_)) return json + "the directory " + shownDir + " does not exist";
    jsonIntoMadeOut_ = true;
    if (outNames.Contains(jsonName_)) return json + "is a file that the run writes into the --out directory";
    if (jsonName_.size() > out_.Held().NameMax()) return json + Reason(ENAMETOOLONG);
    return "";
  }
  if (!jsonFolder_.Share(folder.Held())) return json + "cannot open its directory: " + Reason(errno);
  const bool intoOut = hasOut && out_.Exists() && jsonFolder_.Same(out_.Held());
  if (intoOut && outNames.Contains(jsonName_)) return json + "is a file that the run writes into the --out directory";
  NameState at;
  if (!LookAt(jsonFolder_, jsonName_, at)) return json + Reason(errno);
  if (!at.exists) return "";
  if (at.targetExists) {
    if (S_ISDIR(at.target.st_mode)) return json + "is a directory";
    if (const char* kind = SpecialKind(at.target)) return json + "is " + kind + ", not a regular file";
    // Standard output has an option of its own; the other streams are no place for the JSON.
    if (const int stream = StandardStream(at.target); stream >= 0)
      return json + "is the program's " + kStreamNames[stream] +
             (stream == STDOUT_FILENO ? " (standard output is --json -)" : "");
  }
  if (const std::string what = inputs.Find(jsonFolder_, jsonName_, at); !what.empty())
    return json + "is " + what + kOnlyReads;
  if (at.mountPoint) return json + "is a mount point";
  return "";
}

// A name that the run writes into --out that is already there as a folder, a device, a FIFO or a socket, as one of
// the run's inputs (or a link to one), as a mount point, or as a file that one of the program's standard streams
// goes into. Each name is looked at by itself: the folder need not be listed (a folder may be written but not read).
std::string Destinations::OutFilesFault(const InputFiles& inputs, const OutNames& outNames) {
  if (outPath_.empty() || !out_.Exists()) return "";
  struct stat standardOutput {};
  const bool intoFile = jsonToStandardOutput_ && fstat(STDOUT_FILENO, &standardOutput) == 0 &&
                        S_ISREG(standardOutput.st_mode);
  const Folder& out = out_.Held();
  // The messages are made for a fault only: a long run has many names.
  auto shown = [&](const std::string& name) {
    return "--out " + PathForMessage(outPath_) + ": " + PathForMessage(out.PathOf(name));
  };
  const std::string writes = ", a file that the run writes, is ";
  NameState at;
  std::string fault;
  outNames.ForEach([&](const std::string& name) {
    if (!LookAt(out, name, at)) fault = shown(name) + ": " + Reason(errno);
    else if (!at.exists) return true;
    else if (S_ISDIR(at.entry.st_mode)) fault = shown(name) + writes + "a directory";
    else if (const char* kind = at.targetExists ? SpecialKind(at.target) : nullptr)
      fault = shown(name) + writes + kind;
    else if (const std::string what = inputs.Find(out, name, at); !what.empty())
      fault = shown(name) + writes + what + kOnlyReads;
    else if (at.mountPoint) fault = shown(name) + writes + "a mount point";
    else if (intoFile && at.targetExists && SameFile(at.target, standardOutput))
      fault = "--json -: standard output goes into " + PathForMessage(out.PathOf(name)) +
              ", a file that the run writes into --out";
    // Renaming a picture onto the file that standard error goes into would lose what it held and what the run says.
    else if (const int stream = at.targetExists ? StandardStream(at.target) : -1; stream >= 0)
      fault = shown(name) + writes + "the program's " + kStreamNames[stream];
    // Names that are there already are looked at again once the module has read its files (FindAgain).
    else existingOut_.push_back(name);
    return fault.empty();
  });
  return fault;
}

std::string Destinations::FindAgain(const InputFiles& inputs) const {
  NameState at;
  if (jsonToStandardOutput_ && fstat(STDOUT_FILENO, &at.target) == 0 && S_ISREG(at.target.st_mode)) {
    at.entry = at.target;
    at.exists = at.targetExists = true;
    if (const std::string what = inputs.FindKnown(at); !what.empty())
      return "--json -: standard output goes into " + what + kOnlyReads;
  }
  // The JSON's folder is held when it exists (and is not the --out folder still to be made).
  if (!jsonPath_.empty() && !jsonToStandardOutput_ && !jsonIntoMadeOut_ && LookAt(jsonFolder_, jsonName_, at))
    if (const std::string what = inputs.FindKnown(at); !what.empty())
      return "--json " + PathForMessage(jsonPath_) + ": is " + what + kOnlyReads;
  for (const std::string& name : existingOut_)
    if (LookAt(out_.Held(), name, at))
      if (const std::string what = inputs.FindKnown(at); !what.empty())
        return "--out " + PathForMessage(outPath_) + ": " + PathForMessage(out_.Held().PathOf(name)) +
               ", a file that the run writes, is " + what + kOnlyReads;
  return "";
}

int Destinations::Open(std::string& error) {
  auto statusOf = [](int why) -> int { return why == ENOSPC || why == EDQUOT ? kRunFailed : kRunBadInput; };
  // The JSON's temporary first where its folder is there: a JSON that cannot be written then makes no folder.
  auto openJson = [&]() -> int {
    if (!json_.Create(jsonFolder_, jsonName_, error)) {
      const int why = errno;
      error = "--json " + PathForMessage(jsonPath_) + ": " + error;
      return statusOf(why);
    }
    buf_ = std::make_unique<OutputFileBuf>(json_);
    stream_ = std::make_unique<std::ostream>(buf_.get());
    return kRunOk;
  };
  const bool json = !jsonPath_.empty() && !jsonToStandardOutput_;
  if (json && !jsonIntoMadeOut_)
    if (const int status = openJson(); status != kRunOk) return status;
  if (!outPath_.empty()) {
    const std::string shown = "--out " + PathForMessage(outPath_) + ": ";
    if (!out_.Make(error)) {
      const int why = errno;
      error = shown + error;
      return statusOf(why);
    }
    if (faccessat(out_.Held().Fd(), ".", W_OK | X_OK, 0) != 0) {
      error = shown + "cannot write into the directory: " + Reason(errno);
      return kRunBadInput;
    }
  }
  if (json && jsonIntoMadeOut_) {
    if (!jsonFolder_.Share(out_.Held())) {
      error = "--json " + PathForMessage(jsonPath_) + ": " + Reason(errno);
      return kRunFailed;
    }
    return openJson();
  }
  return kRunOk;
}

bool Destinations::JsonFailed(std::string& error) const {
  if (!stream_ || *stream_) return false;
  error = buf_->Error().empty() ? "cannot write " + PathForMessage(json_.Path()) : buf_->TakeError();
  return true;
}

bool Destinations::Commit(std::string& error) {
  if (!stream_) return true;
  stream_->flush();
  return !JsonFailed(error) && json_.Commit(error);
}
