#pragma once
// The hook through which a download's refill tells that its records are in the box.

#include <boxstore/box.h>

namespace http {

// `slot` is the DB handle the endpoint refills (&DB::program ...).
void noteRefilled(boxstore::Box** slot);

}  // namespace http
