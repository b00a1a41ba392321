// Same-origin calls to the program's API. A refusal (status 400 with an
// `error` member) becomes an Error carrying the server's message.
async function apiRequest(method, path, body) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  const text = await response.text();
  let data = null;
  if (text) {
    try {
      data = JSON.parse(text);
    } catch (e) {
      data = null;
    }
  }
  if (!response.ok) {
    const message = data && typeof data.error === 'string' ? data.error : 'HTTP ' + response.status;
    throw new Error(message);
  }
  return data;
}

function apiGet(path) {
  return apiRequest('GET', path);
}

function apiPost(path, body) {
  return apiRequest('POST', path, body);
}

// The company whose books the page shows. Every request for the books names
// it, so a switch never shows or writes another company's figures.
function activeCompanyId() {
  const id = currentCompany && Number(currentCompany.id);
  return Number.isInteger(id) && id > 0 ? id : 1;
}

// `path` with the active company's id added to its query.
function companyPath(path) {
  const separator = path.includes('?') ? '&' : '?';
  return path + separator + 'company_id=' + encodeURIComponent(String(activeCompanyId()));
}
