// The media upload: its request and what its reply hands on.
#pragma once

#include "operations/OperationRequest.h"

// The upload of one file as media of type "image"; the reply's media id goes to `target`, which also picks the
// caption.
OperationRequest MediaUploadRequest(const QString& filePath, MediaIdTarget target);

// The first top-level member named "media_id" in any ASCII case: a string as it is, a number as its decimal text.
// Empty when there is none, when it holds anything else, and when the reply is JSON but no object: such a reply is
// logged like one without a media id, so that the user sees what came back.
QString MediaIdOf(const JsonDocument& reply);
