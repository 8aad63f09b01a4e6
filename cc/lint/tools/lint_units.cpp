// lint_units [lintpass options] FILE...: loads the files as lintpass does and prints the
// records of every unit (OpenProgUnit), one record a line, for the tests. The run's own report
// goes to standard error.
#include <unistd.h>

#include <cstdio>

#include "lintpass.h"
#include "lnload.h"
#include "lnrecord.h"
#include "sym.h"

int main(int argc, char **argv)
{
    std::fflush(stdout);
    int out = dup(1);
    dup2(2, 1);
    int status = lintpass_run(argc, argv);
    std::fflush(stdout);
    dup2(out, 1);
    close(out);
    try {
        for (const Unit &u : ln_units()) {
            const std::vector<Ref> &records = OpenProgUnit(u.sym);
            std::printf("unit %s (%zu records)\n", sy_entry(u.sym).name, records.size());
            for (const Ref &r : records)
                std::printf("  %s %ld %ld %d:%d:%d\n", ref_stat[r.kind].name, r.operand, r.aux,
                            r.coord.line, r.coord.column, r.coord.token);
            CloseProgUnit();
        }
    } catch (const Lint_exit &e) {
        status = e.status;
    }
    return status;
}
