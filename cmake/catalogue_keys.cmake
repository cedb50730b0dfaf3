# The catalogue keys a build trusts: each PEM public key named in QUENVO_CATALOG_KEYS becomes
# the raw point of a P-256 key in the generated header catalogue_keys.h, which only the
# programs include. The conversion is done here, with the openssl command, so that no
# system's crypto has to read PEM or X.509 at run time (CNG under Wine imports a raw
# public-key blob reliably, an X.509 one not always).
set(QUENVO_CATALOG_KEYS "" CACHE STRING
    "PEM public keys (a list) that sign the catalogue's index; empty: the catalogue is not checked")

set(catalogue_key_points "")
set(catalogue_key_count 0)
if(QUENVO_CATALOG_KEYS)
  find_program(QUENVO_OPENSSL openssl REQUIRED)
endif()
# Everything of a P-256 SubjectPublicKeyInfo before its point (X, Y).
set(p256_spki_prefix "3059301306072a8648ce3d020106082a8648ce3d030107034200" "04")
string(CONCAT p256_spki_prefix ${p256_spki_prefix})
foreach(pem IN LISTS QUENVO_CATALOG_KEYS)
  if(NOT IS_ABSOLUTE "${pem}")
    set(pem "${CMAKE_SOURCE_DIR}/${pem}")
  endif()
  if(NOT EXISTS "${pem}")
    message(FATAL_ERROR "QUENVO_CATALOG_KEYS: no such file: ${pem}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pem}")
  set(der "${CMAKE_BINARY_DIR}/generated/catalogue_key_${catalogue_key_count}.der")
  execute_process(COMMAND ${QUENVO_OPENSSL} pkey -pubin -in "${pem}" -outform DER -out "${der}"
                  RESULT_VARIABLE converted ERROR_QUIET)
  if(NOT converted EQUAL 0)
    message(FATAL_ERROR "QUENVO_CATALOG_KEYS: not a PEM public key: ${pem}")
  endif()
  file(READ "${der}" hex HEX)
  file(REMOVE "${der}")
  string(LENGTH "${hex}" hex_length)
  string(SUBSTRING "${hex}" 0 54 prefix)
  if(NOT hex_length EQUAL 182 OR NOT prefix STREQUAL p256_spki_prefix)
    message(FATAL_ERROR "QUENVO_CATALOG_KEYS: not an ECDSA P-256 public key: ${pem}")
  endif()
  string(SUBSTRING "${hex}" 54 128 point)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${point}")
  string(APPEND catalogue_key_points "    {{${bytes}}}, // ${pem}\n")
  math(EXPR catalogue_key_count "${catalogue_key_count} + 1")
endforeach()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/catalogue_keys.h CONTENT [=[
// Generated from QUENVO_CATALOG_KEYS by cmake/catalogue_keys.cmake; do not edit.
#pragma once

#include "platform/formats/ecdsa_key.h"

#include <array>

namespace quenvo::settings {

// The points of the P-256 keys whose signature on the catalogue's index this build
// accepts; none: the catalogue is not checked.
inline constexpr std::array<formats::EcP256PublicKey, @catalogue_key_count@> kCatalogueKeys = {{
@catalogue_key_points@}};

} // namespace quenvo::settings
]=] @ONLY)
