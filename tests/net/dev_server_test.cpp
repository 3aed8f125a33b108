#include "tools/devserver/dev_server.h"

#include <gtest/gtest.h>
