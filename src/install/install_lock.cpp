/*
 * Defines the single lock that every install and uninstall runs under.
 */
#include "install/install_lock.hpp"

namespace hub::install {

InstallLock INSTALL_LOCK;

}  // namespace hub::install
