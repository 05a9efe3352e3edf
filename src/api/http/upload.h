#pragma once
// One form POST of the uploads. `done` (when set) receives true only for status 200 with a JSON
// object whose "status" is the text "success". Failures are console lines: "Failed to Update
// data" (200 without success), "Request failed with status: N." (another status) or "Err: " with
// the error text, ", Stack: " and the operation's name, on one line (anything else). No box is
// read or written and nothing is shown.

#include <functional>

#include "http/form.h"

struct UploadAnswer;

namespace http {

void upload(const char* operation, const char* path, const FormFields& fields,
            std::function<void(bool)> done);
// The same, answering with the reason of a refusal: the text of its console line without the
// stack, with the API key redacted.
void upload(const char* operation, const char* path, const FormFields& fields,
            std::function<void(const UploadAnswer&)> done);

}  // namespace http
