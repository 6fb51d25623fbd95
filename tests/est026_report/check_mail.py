"""Reads a mail message as a mail reader would (Python's email package) and
prints what it holds as one JSON object: the recipients, the decoded
subject, the headers' line lengths, the text and each attachment's file
name, type and SHA-256 of its decoded bytes."""

import email
import email.policy
import hashlib
import json
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
message = email.message_from_bytes(raw, policy=email.policy.default)
head = raw.split(b"\n\n", 1)[0]
out = {
    "to": [a.addr_spec for a in message["To"].addresses],
    "subject": str(message["Subject"]),
    "auto_submitted": message["Auto-Submitted"],
    "has_date": message["Date"] is not None and message["Date"].datetime is not None,
    "longest_header_line": max(len(l) for l in head.split(b"\n")),
    "header_names": sorted({l.split(b":")[0].decode() for l in head.split(b"\n") if l and not l[:1].isspace()}),
    "defects": [str(d) for part in message.walk() for d in part.defects],
    "body": "",
    "attachments": [],
}
for part in message.walk():
    if part.is_multipart():
        continue
    if part.get_content_disposition() == "attachment":
        data = part.get_payload(decode=True)
        out["attachments"].append({"filename": part.get_filename(), "type": part.get_content_type(),
                                   "sha256": hashlib.sha256(data).hexdigest(), "size": len(data)})
    elif part.get_content_type() == "text/plain":
        out["body"] += part.get_content()
json.dump(out, sys.stdout, ensure_ascii=False)
