#!/usr/bin/env bash
# Makes the certificates of the HTTPS tests and demo into a folder, fresh each time (none is
# kept in the repository): a private root (root.pem, root.der) that the tests add to the Wine
# prefix's Root store, and three server certificates for the DNS name localhost, each with its
# key (NAME.pem, NAME.key):
#   localhost  signed by the root, valid from yesterday for 30 days
#   stranger   signed by another root that no store trusts
#   expired    signed by the root, valid for one day in 2020
#
#   make_test_certificates.sh <folder>
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/ca"
cd "$out"

new_root() {  # <name> <subject>
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" -out "$1.pem" \
    -days 30 -subj "/CN=$2" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    2>/dev/null
}
new_request() {  # <name>
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$1.key" -out "ca/$1.csr" \
    -subj "/CN=localhost" 2>/dev/null
}

new_root root "Brenlo test root"
new_root ca/stranger-root "Brenlo stranger root"
openssl x509 -in root.pem -outform DER -out root.der

cat >ca/extensions.cnf <<'CNF'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost
CNF
# openssl ca sets any validity period, one in the past too.
cat >ca/ca.cnf <<'CNF'
[ca]
default_ca = test
[test]
database = ca/index.txt
new_certs_dir = ca
serial = ca/serial
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
commonName = supplied
CNF
: >ca/index.txt
echo 1000 >ca/serial

sign() {  # <name> <issuer> <start> <end>
  openssl ca -batch -config ca/ca.cnf -cert "$2.pem" -keyfile "$2.key" -in "ca/$1.csr" -out "$1.pem" \
    -startdate "$3" -enddate "$4" -extfile ca/extensions.cnf -notext 2>/dev/null
}
yesterday=$(date -u -d yesterday +%Y%m%d%H%M%SZ)
in_a_month=$(date -u -d '+30 days' +%Y%m%d%H%M%SZ)
for name in localhost stranger expired; do new_request "$name"; done
sign localhost root "$yesterday" "$in_a_month"
sign stranger ca/stranger-root "$yesterday" "$in_a_month"
sign expired root 20200101000000Z 20200102000000Z
