/*
 * Keeps one context in a file-level pointer: create returns early when Wsk_cleanup::access finds
 * one, and init runs only once the pointer is set, so destroy can end it from then on.
 */
#include "rlCleanup.h"

#include <memory>

#include "Tgi.h"
#include "rlFileList.h"

namespace {
std::unique_ptr<RL_cleanup> context;
}

RL_cleanup::RL_cleanup(int argc, Widget top_shell, nl_catd catalogue)
    : Wsk_cleanup(argc), top_shell_(top_shell), catalogue_(catalogue)
{
}

void RL_cleanup::create(int argc, char **argv, Widget top_shell, nl_catd catalogue)
{
    if (Wsk_cleanup::access())
        return;
    context.reset(new RL_cleanup(argc, top_shell, catalogue));
    context->init("revlens", argc, argv);
}

void RL_cleanup::destroy() { context.reset(); }

RL_cleanup::~RL_cleanup()
{
    Tgi_quit();
    destroy_loaded_dirs();
}
