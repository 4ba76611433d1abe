// The test double of file failures: a list of (path, kind, errno) that the opening and
// listing functions consult (the failing streams are the platform's own piece).
#include "sys/fs_faults.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Fault {
    std::string path;
    SysFileFault kind;
    int errnum;
};

struct FaultList {
    std::mutex lock;
    std::vector<Fault> faults;
};
FaultList& Faults() {
    static FaultList list;
    return list;
}

}  // namespace

void SysInjectFileFault(const char* path, SysFileFault kind, int errnum) {
    if (path == nullptr) return;
    std::lock_guard<std::mutex> hold(Faults().lock);
    Faults().faults.push_back(Fault{path, kind, errnum});
}

void SysClearFileFaults() {
    {
        std::lock_guard<std::mutex> hold(Faults().lock);
        Faults().faults.clear();
    }
    SysForgetFaultyStreams();
}

int SysInjectedFault(const char* path, SysFileFault kind) {
    if (path == nullptr) return 0;
    std::lock_guard<std::mutex> hold(Faults().lock);
    for (const Fault& f : Faults().faults)
        if (f.kind == kind && f.path == path) return f.errnum;
    return 0;
}
