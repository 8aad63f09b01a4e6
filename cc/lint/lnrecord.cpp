/*
 * Holds the attribute table of the reference record kinds and the test for kinds that a file may
 * contain.
 */
#include "lnrecord.h"

// The row is found by position, so the rows must follow the order of Ref_kind: a kind added to the
// enum needs its row at the same place. A row with a null name closes the table at index RF_KINDS.
const Ref_stat ref_stat[RF_KINDS + 1] = {
    {false, true, "RFUNKNOW"},   {true, true, "RFFILE_BEG"},  {true, true, "RFFILE_END"},
    {false, false, "RFPROC_BEG"}, {true, false, "RFBLOCK_BEG"}, {true, false, "RFBLOCK_END"},
    {false, false, "RFSTMT_END"}, {false, false, "RFDEF"},      {true, true, "RFDCLTYPE"},
    {true, true, "RFDCLVAR"},    {true, false, "RFDCLARG"},   {false, false, "RFDCLLAB"},
    {true, false, "RFINIT"},     {true, false, "RFUSE"},      {true, false, "RFTYPE"},
    {true, false, "RFTYPEDCL"},  {true, false, "RFCONST_I"},  {true, false, "RFCONST"},
    {true, false, "RFCONST_S"},  {false, false, "RFDEFNAME"}, {true, false, "RFCALLF"},
    {true, false, "RFRETURN"},   {false, false, "RFSWITCH"},  {false, false, "RFGOTO"},
    {false, false, "RFCBRANCH"}, {true, false, "RFBOPER"},    {true, false, "RFUOPER"},
    {true, false, "RFCALLOP"},   {false, false, "RFNUM_SW"},  {false, false, "RFEND_SW"},
    {false, false, "RFLNDIR"},   {false, false, "RFNFILE"},   {false, false, "RFNLINE"},
    {false, false, "RFNTOKEN"},  {false, false, nullptr},
};

bool ref_kind_known(int kind)
{
    return kind > RFUNKNOW && kind < RF_KINDS && kind != RFDEF && kind != RFDEFNAME &&
           kind != RFNFILE && kind != RFNLINE;
}
