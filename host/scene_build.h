// Turns a checked scene description into a host document: objects with their placement, settings, tags and
// links. Generators are created through their registered plug-in, so that their initialisation runs.
#pragma once

#include <memory>
#include <string>

#include "c4d.h"
#include "scene_format.h"

struct DocumentDeleter {
  void operator()(BaseDocument* doc) const { BaseDocument::Free(doc); }
};
using DocumentPtr = std::unique_ptr<BaseDocument, DocumentDeleter>;

// The plug-in id under which the module registers the generator.
constexpr Int32 kGeneratorPluginId = 1056134;

// Does the scene hold a generator anywhere in its tree?
bool SceneHasGenerator(const SceneDescription& scene);

// Builds the document. Fails (null, with a message in error) only when the host cannot make an object, for
// example when no module registered the generator.
DocumentPtr BuildDocument(const SceneDescription& scene, std::string& error);
