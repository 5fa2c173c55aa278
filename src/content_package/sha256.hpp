#pragma once
// SHA-256 fed piece by piece, written as 64 lower-case hexadecimal characters.

#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace hub::content_package {

class Sha256 {
  public:
    Sha256();
    void update(std::string_view bytes);
    std::string hex_digest();

  private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context_;
};

}  // namespace hub::content_package
