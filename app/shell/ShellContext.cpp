/*
 * Holds one non-owning pointer, which must be set before GetShellContext is called.
 */
#include "app/shell/ShellContext.h"

#include <cassert>

namespace {
ShellContext* g_context = nullptr;
}

ShellContext& GetShellContext()
{
    assert(g_context != nullptr);
    return *g_context;
}

void SetShellContext(ShellContext* context) { g_context = context; }
