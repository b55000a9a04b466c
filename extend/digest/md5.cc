#include "digest/md5.h"
