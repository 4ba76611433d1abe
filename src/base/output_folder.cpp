// The run's output folder: one setting made at start-up, read by the log and screenshots.
#include "base/output_folder.h"

namespace {

struct OutputFolderState {
    std::string folder;  // "" or a path ending in '/'
};
OutputFolderState output_folder;

}  // namespace

void SetOutputFolder(const std::string& folder) {
    output_folder.folder = folder;
    if (!folder.empty() && folder.back() != '/') output_folder.folder += '/';
}

const std::string& OutputFolder() { return output_folder.folder; }

std::string OutputPath(const std::string& relative) { return output_folder.folder + relative; }
