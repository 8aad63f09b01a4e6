// sfilemeld [-s] [-S] [-r] [-l] [-o output] [-p pwsname] [-C fromclrname toclrname]
//           [-A file] [-M file] [-c file] fromfile tofile
// Compares two s-files of one source file and, unless told only to compare, merges fromfile
// into tofile (or into the -o output). The exit status is the contents result 0 to 4; 1 for a
// missing option value; 100 for a usage error or a failed merge.
#include <cstdio>

#include "cmdname.h"
#include "ksm_services.h"
#include "wsk_sfile.h"
#include "wsk_sfilemeld.h"
#include "wsk_startup.h"

namespace {

const char version_text[] = "Crewline 2.1 12/16/98";

int usage()
{
    const char *name = wsk_get_base_cmdname();
    std::fprintf(stderr,
                 "Usage: %s [-s] [-S] [-r] [-l] [-o output] [-p pwsname] [-C fromclrname toclrname] "
                 "fromfile tofile\n",
                 name ? name : "sfilemeld");
    return 100;
}

// TEXT must bring its own newline, as fputs adds none.
int missing(const char *text)
{
    std::fputs(text, stderr);
    return 1;
}

// Describes the result of a finished comparison in three independent parts: contents, renames and
// conflicts. The names are those given with -C and print as empty strings without it, whereas the
// conflict lines use the s-file paths.
void report(const Wsk_sfilemeld &m, const char *from_name, const char *to_name)
{
    const char *fn = from_name ? from_name : "";
    const char *tn = to_name ? to_name : "";
    switch (m.contents) {
    case 0: std::printf("No contents change\n"); break;
    case 1: std::printf("Contents change in fromfile, \"%s\"\n", fn); break;
    case 2: std::printf("Contents change in tofile, \"%s\"\n", tn); break;
    case 3: std::printf("Contents change in both \"%s\" and \"%s\"\n", fn, tn); break;
    default: std::printf("No deltas in common between \"%s\" and \"%s\"\n", fn, tn); break;
    }
    // When only one file was renamed, the other file's current name serves as the old name. When
    // both were, the old name has to come from common_name.
    switch (m.rename_state) {
    case 0: std::printf("No renames\n"); break;
    case 1: std::printf("From-file renamed from \"%s\" to \"%s\"\n", tn, fn); break;
    case 2: std::printf("To-file renamed from \"%s\" to \"%s\"\n", fn, tn); break;
    default:
        std::printf("From-file renamed from \"%s\" to \"%s\"\n", m.common_name.c_str(), fn);
        std::printf("To-file renamed from \"%s\" to \"%s\"\n", m.common_name.c_str(), tn);
        break;
    }
    switch (m.conflict_state) {
    case 0: std::printf("Neither file currently in conflict\n"); break;
    case 1: std::printf("From-file \"%s\" currently in conflict\n", m.from_path); break;
    case 2: std::printf("To-file \"%s\" currently in conflict\n", m.to_path); break;
    default: std::printf("Both \"%s\" and \"%s\" currently in conflict\n", m.from_path, m.to_path); break;
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (wsk_check_if_invoked_for_version(argc, argv, version_text))
        return 0;
    umask_save();
    wsk_set_full_cmdname(argv[0]);
    wsk_find_run_dir_init(argv[0]);

    Wsk_sfilemeld m;
    bool list = false;
    const char *from_name = nullptr, *to_name = nullptr, *pws = "parent_ws";
    int i = 1;
    // Options end at the first argument without a dash. Only the letter after the dash is looked
    // at, so "-sr" acts as -s alone, and a lone "-" ends in the usage message.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        switch (argv[i][1]) {
        case 's':
            // This toggles the flag, so a second -s cancels the first; -S works the same way,
            // while repeating -r changes nothing.
            m.flags ^= Wsk_sfilemeld::compare_only;
            break;
        case 'S':
            m.flags ^= Wsk_sfilemeld::sign;
            break;
        case 'r':
            m.flags |= Wsk_sfilemeld::track_renames;
            break;
        case 'l':
            list = true;
            break;
        case 'o':
            // The value is the next argument, whatever it looks like: in "-o -s" the output file
            // is named "-s".
            if (++i >= argc)
                return missing("no output filename\n");
            m.output_path = argv[i];
            break;
        case 'p':
            if (++i >= argc)
                return missing("no parent workspace name\n");
            pws = argv[i];
            break;
        case 'C':
            // Takes two arguments and returns if either is missing. Once the loop is over, the
            // names are thus both set or both null, and testing from_name is enough.
            if (++i >= argc)
                return missing("missing first clear-file name\n");
            from_name = argv[i];
            if (++i >= argc)
                return missing("missing second clear-file name\n");
            to_name = argv[i];
            break;
        case 'A':
            if (++i >= argc)
                return missing("no ancestor filename\n");
            m.ancestor_file = argv[i];
            break;
        case 'M':
            if (++i >= argc)
                return missing("no mergefile filename\n");
            m.merge_file = argv[i];
            break;
        case 'c':
            if (++i >= argc)
                return missing("no clearfile filename\n");
            m.clear_file = argv[i];
            break;
        default:
            return usage();
        }
    }
    // Rename tracking needs the two current names.
    if (argc - i != 2 || ((m.flags & Wsk_sfilemeld::track_renames) && !from_name))
        return usage();
    // These are pointers into argv, not copies; they stay valid for the whole run.
    m.from_path = argv[i];
    m.to_path = argv[i + 1];
    m.from_name = from_name;
    m.to_name = to_name;
    m.parent_ws = pws;
    // A damaged input must not spoil the other: before a merge is written, both checksums
    // must be right.
    Wsk_errp err;
    // A run that only compares skips this check. After the first bad file the other one is not
    // read, so just one error is printed.
    if (!(m.flags & Wsk_sfilemeld::compare_only))
        for (const char *input : {m.from_path, m.to_path})
            if (!err)
                err = wsk_sfile_check_sum(input);
    // Fills in the contents, rename and conflict results that report() and the exit status use, so
    // neither may be reached after an error.
    if (!err)
        err = m.sfilemeld();
    if (err) {
        err->print();
        return 100;
    }
    if (list)
        report(m, from_name, to_name);
    // A nonzero status is not in itself a failure: 2 says that only tofile has changed contents,
    // and 4 that the files share no deltas.
    return m.contents;
}
