// Stabs (stand-in): the calls are recorded.
#include "stabdebug.h"

std::vector<std::string> &db_calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void db_s_file(const char *name) { db_calls().push_back(std::string("db_s_file ") + name); }
void db_e_file() {}
void db_start_inc(const char *name) { db_calls().push_back(std::string("db_start_inc ") + name); }
void db_end_inc() { db_calls().push_back("db_end_inc"); }
void change_curfile(const char *name) { db_calls().push_back(std::string("change_curfile ") + name); }
void db_lineno(long line) { db_calls().push_back("db_lineno " + std::to_string(line)); }
