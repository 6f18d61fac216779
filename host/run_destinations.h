// Where `vantorel-host run` writes: the JSON file and the --out folder. Their folders are found and every name that
// the run will write is checked before the first frame; the folders are then held until the run ends.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "input_files.h"
#include "output_files.h"
#include "output_folder.h"
#include "output_names.h"
#include "run_command.h"

class Destinations {
 public:
  // Opens the folders that exist and refuses destinations that are inputs of the run (by device and inode, so
  // other names of a file and links to it are caught too), that the run writes twice, or that are no place for a
  // file: checks each name that the run will write, however the paths are spelt. Nothing is made yet. Empty when
  // sound; else the message.
  std::string Find(const RunOptions& options, const InputFiles& inputs, const OutNames& outNames);
  // Looks again, after Find, at the names that the run writes and that were there then, and at standard output
  // under --json -, for the inputs known by device and inode alone (files that the module read once it started).
  // Empty when none is one; else the message.
  std::string FindAgain(const InputFiles& inputs) const;
  // Makes the missing folders and the JSON's temporary file. kRunOk, or the status with the message: a run
  // without space or inodes for them could not finish (1); any other refusal is a bad option (2).
  int Open(std::string& error);

  // The --out folder, once open.
  const Folder& Out() const { return out_.Held(); }
  // The JSON file while it is being written, or null when the run writes none.
  std::ostream* Json() { return stream_.get(); }
  // Whether writing the JSON file failed, and why.
  bool JsonFailed(std::string& error) const;
  // Puts the complete JSON file under its name.
  bool Commit(std::string& error);

 private:
  std::string JsonFault(const InputFiles& inputs, const OutNames& outNames);
  std::string OutFilesFault(const InputFiles& inputs, const OutNames& outNames);

  std::string outPath_, jsonPath_, jsonName_;
  bool jsonToStandardOutput_ = false;
  bool jsonIntoMadeOut_ = false;  // the JSON goes into an --out folder that the run makes
  std::vector<std::string> existingOut_;  // the names that the run writes into --out that Find found there
  // Declared in this order so that the JSON's temporary file goes before the folders that hold it.
  DestinationFolder out_;
  Folder jsonFolder_;
  OutputFile json_;
  std::unique_ptr<OutputFileBuf> buf_;
  std::unique_ptr<std::ostream> stream_;
};
