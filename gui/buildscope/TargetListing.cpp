/*
 * Runs the make program in listing mode through a shell and turns its output into the sorted list
 * of names for the target chooser. The program is located first, then the command line is built,
 * its output read line by line and the pipe closed. The caller's vector is assigned only at the
 * very end, so after an error it still holds what it held before.
 */
#include "TargetListing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <libintl.h>

#include "BuildRequest.h"
#include "wsk_exec.h"

std::string bs_make_targets_command(const std::string &program, const std::string &directory,
                                    const std::string &makefile)
{
    std::string command = "cd " + shell_escape(directory) + " && " + shell_escape(program) + " -T";
    if (!makefile.empty() && makefile != Bs_build_target::defaultMakefileName())
        command += " -f " + shell_escape(makefile);
    return command;
}

Wsk_errp bs_get_make_targets(const std::string &directory, const std::string &makefile,
                             std::vector<std::string> &out)
{
    std::string program;
    if (Wsk_errp err = bs_find_make_cmd(program))
        return err;
    const std::string command = bs_make_targets_command(program, directory, makefile);
    FILE *listing = wsk_popen(command.c_str(), "r");
    if (!listing)
        return wsk_make_err(WSK_E_POPEN, errno, dgettext("buildscope", "Popen of \"%s\" failed"), command.c_str());
    // The default entry goes in before the sort and takes its place in byte order, after digits
    // and before letters. Output of clean, lib.a and all gives the default entry, all, clean,
    // lib.a.
    std::vector<std::string> plain = {Bs_build_target::defaultMakefileName()}, dotted;
    char *line = nullptr;
    std::size_t size = 0;
    for (ssize_t n; (n = getline(&line, &size, listing)) >= 0;) {
        std::string name(line, static_cast<std::size_t>(n));
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        (name.find('.') == std::string::npos ? plain : dotted).push_back(name);
    }
    std::free(line);
    // A listing that failed shows only at the close, so the names read so far are dropped here.
    if (Wsk_errp err = wsk_pclose(listing, command.c_str()))
        return err;
    std::sort(plain.begin(), plain.end());
    std::sort(dotted.begin(), dotted.end());
    plain.insert(plain.end(), dotted.begin(), dotted.end());
    out = std::move(plain);
    return nullptr;
}
