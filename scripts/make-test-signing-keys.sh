#!/bin/sh
# Makes two throwaway P-256 key pairs and a message signed by each, in folder $1, for the
# signature tests of builds whose test programs cannot start openssl themselves (Windows).
set -eu
dir=$1
cd "$dir"
printf 'Quenvo firma de prueba\n' > message.txt
for name in a b; do
  openssl ecparam -name prime256v1 -genkey -noout -out "key-$name.pem"
  openssl pkey -in "key-$name.pem" -pubout -out "public-$name.pem"
  openssl dgst -sha256 -sign "key-$name.pem" -out "message-$name.sig" message.txt
done
