// Test programs: a context that names no asset folder runs on the assets beside the sources.
#include "context/context.h"

namespace {
const bool kSourceAssets = [] {
    qd::GameContext::SetDefaultAssets(QUADRILLE_SOURCE_ASSETS);
    return true;
}();
}  // namespace
