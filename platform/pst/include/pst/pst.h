// The PST library in one include: errors, files, the NDB and LTP layers and the messaging API.
#pragma once

#include "pst/ltp/ltp.h"
#include "pst/ltp/props.h"
#include "pst/messaging/properties.h"
#include "pst/messaging/store.h"
#include "pst/ndb/ndb.h"
#include "pst/ndb/ndb_format.h"
#include "pst/util/bytes.h"
#include "pst/util/crc.h"
#include "pst/util/crypt.h"
#include "pst/util/error.h"
#include "pst/util/file.h"
#include "pst/util/text.h"
