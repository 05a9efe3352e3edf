#pragma once
// Box values to JSON and back, for the zelvari-box tool.
//
// Values JSON cannot carry directly are written in a tagged form: an object with one member
// whose name begins with "$" (listed in the tool's --help). Maps whose keys are all distinct
// texts not beginning with "$" become objects in their stored order; other maps use "$map".

#include <nlohmann/json.hpp>

#include "boxstore/key.h"
#include "boxstore/value.h"

namespace zelvaribox {

using Json = nlohmann::ordered_json;

Json toJson(const boxstore::Value& value);
Json toJson(const boxstore::Key& key);

// Plain JSON to a value: null, booleans, texts; numbers without fraction or exponent become
// integers, other numbers floating-point; arrays become lists and objects maps in member order.
boxstore::Value fromJson(const Json& json);

}  // namespace zelvaribox
