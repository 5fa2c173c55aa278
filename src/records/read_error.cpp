/*
 * Formats a read error, adding its place only when line is nonzero.
 */
#include "records/read_error.hpp"

namespace hub::records {

std::string ReadError::text() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace hub::records
