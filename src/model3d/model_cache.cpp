// The model cache: 256 records looked up by exact name, filled from the model file or,
// when the name is no regular file that can be opened, with the placeholder mesh. A full
// cache hands out one shared placeholder record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "model3d/model_file.h"
#include "model3d/solvane_ops.h"
#include "model3d/solvane_state.h"
#include "sys/fs.h"

namespace {

SolvaneModel* SharedPlaceholder() {
    SolvaneModel& model = solvane.full_model;
    if (!model.indices) FillPlaceholderMesh(model);
    model.name = SolvaneSharedName();
    return &model;
}

}  // namespace

namespace solvane_ops {

SolvaneModel* LoadModel(const char* file) {
    if (!file) return SharedPlaceholder();
    for (int i = 0; i < solvane.model_count; ++i)
        if (solvane.models[i].name && std::strcmp(solvane.models[i].name, file) == 0) return &solvane.models[i];
    if (solvane.model_count >= kSolvaneCacheSize) {
        Log("SV..model cache full (%d models): '%s' gets the placeholder mesh\n", kSolvaneCacheSize, file);
        return SharedPlaceholder();
    }
    Log("SV..caching model '%s'\n", file);
    SolvaneModel& model = solvane.models[solvane.model_count++];
    model = SolvaneModel{};
    model.name = SolvaneCopyName(file);
    // Deliberate: docs/deliberate-behaviours.md#loaders-without-base
    // The name is opened as given: no resource base or pak is involved.
    // Only a regular file is read: a FIFO or device in its place is refused at once.
    std::string refusal;
    FILE* stream = SysOpenInputFile(file, "rb", kNoSizeLimit, nullptr, &refusal);
    if (!stream) {
        if (!SysPathIsMissing(file)) Log("SV> model '%s' refused: %s\n", file, refusal.c_str());
        FillPlaceholderMesh(model);
        return &model;
    }
    ParseModelFile(model, stream);  // whatever the parse reported, the record stands
    std::fclose(stream);
    return &model;
}

}  // namespace solvane_ops
