// The running drawing back-end and the one place that installs a back-end's record.
#include "base/drawing_backend.h"

namespace {
const DrawingBackend kNoDrawingBackend{};
}  // namespace

const DrawingBackend* drawing_backend = &kNoDrawingBackend;

void InstallDrawingBackend(const DrawingBackend& backend) {
    drawing_backend = &backend;
    if (backend.write_services) backend.write_services();
}

void ResetDrawingBackend() { drawing_backend = &kNoDrawingBackend; }
