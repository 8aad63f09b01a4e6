/*
 * Converts the message rows to i18n entries and installs them with the catalogue name.
 */
#include "cpass_msgs.h"

#include "i18n.h"

void cpass_msgs_install()
{
    i18n_set_table(i18n_entries(cpass_msg_rows, cpass_msg_row_count), cpass_msg_catalogue_name);
}
