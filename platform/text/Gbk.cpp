#include "platform/text/Gbk.h"
