// The generator settings of a scene against the generator that the module registered: the ids it holds and the
// values that its choices take. The scene reader knows names and ids from the host's own table; only the module
// knows which ids its generator holds and which values each choice offers.
#pragma once

#include <string>
#include <vector>

#include "scene_format.h"

// Checks every generator's params. An id that the generator holds for no value of its choices (no entry of its
// description, or a group, separator or button there) and that is none of its hidden parameters is a fault:
// false, with one message "FILE: PLACE params: WHAT" in error. A choice set to a value that it does not offer is
// kept, as the generator keeps it, and named in one line of notes (same form) for the user. Needs the generator's
// plug-in; when no generator can be made, nothing is checked (the build reports that). Throws std::bad_alloc when
// the memory limit cuts the check short; checks nothing when the limit was reached before.
bool CheckSceneParams(const SceneDescription& scene, std::vector<std::string>& notes, std::string& error);
