"""Documents: upload tokens, object storage, conversion, the document list and page images."""
