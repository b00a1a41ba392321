// Every request to the program goes through `apiRequest`. A request for
// the books names the active company (`withActiveCompany`); the reply is read
// as JSON (null when it is empty or no JSON). A reply with a failure status
// becomes an Error whose message is the server's (its `error` member, else
// "HTTP <status>"), carrying the reply as sent: `status`, `text` and the
// parsed `data`, for screens that show the server's own words. A request
// that gets no reply at all throws the browser's error, without `status`.
// A body is sent as JSON unless `contentType` names another kind.
async function apiRequest(method, path, body, contentType) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers['Content-Type'] = contentType || 'application/json';
    options.body = contentType ? body : JSON.stringify(body);
  }
  const response = await fetch(withActiveCompany(method, path), options);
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
    const error = new Error(data && typeof data.error === 'string' ? data.error : 'HTTP ' + response.status);
    error.status = response.status;
    error.text = text;
    error.data = data;
    throw error;
  }
  return data;
}

// True for the error of a reply with a failure status, false for a request
// that got no reply.
function isFailedReply(error) {
  return !!error && typeof error.status === 'number';
}

// For callers that treat a refused request as no reply: `.catch(nullOnFailedReply)`
// gives null for a failed reply and passes any other error on.
function nullOnFailedReply(error) {
  if (isFailedReply(error)) return null;
  throw error;
}

// The parsed reply whatever its status, for routes whose reply says itself
// how the request went; only a request without a reply throws.
async function apiReply(method, path, body, contentType) {
  try {
    return await apiRequest(method, path, body, contentType);
  } catch (e) {
    if (isFailedReply(e)) return e.data;
    throw e;
  }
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

// The requests that are about no one company's books go as written: the
// list of companies and a new one, a company's update (its id is in the
// body), quitting, the network address, the check of the whole books file,
// the smart entry's model, the Tally peer on port 9000 and the restore that
// replaces every company's books. A path that names a company keeps it.
const COMPANY_FREE_ROUTES = ['/api/companies', '/api/app/quit'];
const COMPANY_FREE_PREFIXES = ['/api/ai/', '/api/tally/', '/api/backup/restore', '/api/system/lan-info',
  '/api/system/integrity-check'];

function withActiveCompany(method, path) {
  const route = path.split('?')[0];
  if (/[?&]company_id=/.test(path)) return path;
  if (COMPANY_FREE_ROUTES.includes(route) || COMPANY_FREE_PREFIXES.some((p) => route.startsWith(p))) return path;
  if (route === '/api/company' && method !== 'GET') return path;
  return companyPath(path);
}
