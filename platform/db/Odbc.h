#pragma once
// The ODBC back end on unixODBC, for a site whose data lives on Oracle (or, through its driver, on
// PostgreSQL). It speaks the module's statements as they are to Oracle; on PostgreSQL it prepares
// the session and rewrites each like as the PostgreSQL back end does. Any other server is refused.
// Text goes through the driver's ANSI interface as GBK bytes, unconverted.
#include "platform/db/Database.h"
#include <memory>
#include <string_view>

namespace db {

// target: a data source name, or a connection string (it holds "="). The password comes from the
// ODBC ini files, the connection string or VELMORA_ODBC_PASSWORD; no text shown or logged holds
// it.
std::shared_ptr<Database> OpenOdbc(std::string_view target);

} // namespace db
