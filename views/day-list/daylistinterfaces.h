#pragma once

namespace daylist {

// Registers the list's layouts ("TableView", "TableGroupView", the cell layouts) with the
// interface registry; safe to call more than once.
void registerInterfaces();

}  // namespace daylist
