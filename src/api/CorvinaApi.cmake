# The widget-free library's sources and its generated header, for the tool's build and for the fuzzers' instrumented
# one. A source added to src/api is listed here, and only here: both builds and the translations read this list.
set(CORVINA_API_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CORVINA_API_SOURCES
    AccessToken.cpp
    AccessToken.h
    AsciiText.h
    CurlFailure.cpp
    CurlFailure.h
    CurlCommand.cpp
    CurlCommand.h
    CurrentExchange.cpp
    CurrentExchange.h
    Endpoint.cpp
    Endpoint.h
    ExchangeError.h
    ExchangeRecord.cpp
    ExchangeRecord.h
    HarExport.cpp
    HarExport.h
    JsonCheck.cpp
    JsonCheck.h
    JsonText.cpp
    JsonText.h
    MediaTypes.cpp
    MediaTypes.h
    MultipartUpload.cpp
    MultipartUpload.h
    PartHeader.cpp
    PartHeader.h
    ReplyFraming.cpp
    ReplyFraming.h
    ReplyJson.cpp
    ReplyJson.h
    ReplyValue.cpp
    ReplyValue.h
    RequestHeaders.h
    RequestRecord.cpp
    RequestRecord.h
    RequestUrl.cpp
    RequestUrl.h
    StatusLine.h
    TextFile.cpp
    TextFile.h
    TextTrim.cpp
    TextTrim.h
    Transport.cpp
    Transport.h
    UploadFile.cpp
    UploadFile.h
    Utf8.cpp
    Utf8.h
    WireCapture.cpp
    WireCapture.h)
list(TRANSFORM CORVINA_API_SOURCES PREPEND ${CORVINA_API_SOURCE_DIR}/)

# CORVINA_API_BASE_URL as a generated header that Endpoint.cpp alone includes, so that another address rebuilds that
# one file. `target` builds the sources above.
function(corvina_configure_base_url target)
  configure_file(${CORVINA_API_SOURCE_DIR}/ConfiguredBaseUrl.h.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated/ConfiguredBaseUrl.h @ONLY)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated)
endfunction()
