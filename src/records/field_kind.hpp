#pragma once
// How a record's field may be missing when it is read. The writer always writes every field.

namespace hub::records {

// Required: must be present (and hold its array position). Optional: may be absent or null in an
// object, but holds its array position. Defaulted: may be absent, also past the end of an array;
// it then keeps the value a default-constructed record has.
enum class FieldKind { Required, Optional, Defaulted };

}  // namespace hub::records
